/*
 * Keeps texts in a map by id and cuts them at line feeds. The cutting helpers are static and work
 * on any text, in the table or not.
 */
#include "platform/framework/StringTable.h"

#include <QStringList>

StringTable::StringTable(std::span<const Entry> entries) {
    for (const Entry& entry : entries) Add(entry.id, QString::fromUtf8(entry.text));
}

// A repeated id replaces the earlier text.
void StringTable::Add(int id, const QString& text) { m_texts[id] = text; }

bool StringTable::Contains(int id) const { return m_texts.count(id) != 0; }

QString StringTable::Text(int id) const {
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? QString() : it->second;
}

QString StringTable::PromptOf(const QString& text) {
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    return lf < 0 ? text : text.left(lf);
}

// Later line feeds stay in: "a\nb\nc" gives "b\nc" here, but "b" from Field with n = 1.
QString StringTable::ToolTipOf(const QString& text) {
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    return lf < 0 ? QString() : text.mid(lf + 1);
}

QString StringTable::Field(const QString& text, int n) {
    const QStringList fields = text.split(QLatin1Char('\n'));
    return n >= 0 && n < fields.size() ? fields.at(n) : QString();
}
