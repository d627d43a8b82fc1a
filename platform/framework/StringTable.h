#pragma once

#include <QString>

#include <map>
#include <span>

// Texts looked up by numeric id, as string resources are. A command's string
// holds its status-bar prompt, then after the first line feed its tool tip.
class StringTable {
public:
    struct Entry {
        int id;
        const char* text;  // UTF-8
    };

    StringTable() = default;
    explicit StringTable(std::span<const Entry> entries);

    void Add(int id, const QString& text);
    bool Contains(int id) const;
    // The text of the id; empty when the table has none.
    QString Text(int id) const;
    QString Prompt(int id) const { return PromptOf(Text(id)); }
    QString ToolTip(int id) const { return ToolTipOf(Text(id)); }
    int Count() const { return static_cast<int>(m_texts.size()); }

    // The part before the first line feed (the whole text when there is none).
    static QString PromptOf(const QString& text);
    // The part after the first line feed (empty when there is none).
    static QString ToolTipOf(const QString& text);
    // Field n (from 0) of a text whose fields are separated by line feeds; empty
    // when the text has fewer fields.
    static QString Field(const QString& text, int n);

private:
    std::map<int, QString> m_texts;
};
