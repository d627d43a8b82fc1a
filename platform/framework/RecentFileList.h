#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QSettings;
class CommandUi;

// The most recently used files, newest first, kept in the settings under one
// group as numbered keys ("File1", "File2", ...). Shown in a menu in place of a
// grayed placeholder item while the list holds entries.
class RecentFileList {
public:
    RecentFileList(int firstCommandId, const QString& section, const QString& entryFormat, int size);

    int GetSize() const { return m_size; }
    int Count() const { return static_cast<int>(m_paths.size()); }
    QString Path(int index) const { return m_paths.value(index); }
    const QStringList& Paths() const { return m_paths; }

    // Moves the path to the front, dropping the oldest entry beyond the size.
    void Add(const QString& path);
    void Remove(int index);

    // Missing or damaged values read as no entry: empty, repeated, or longer than
    // the system's path limit.
    void ReadList(QSettings& settings);
    // Other instances of the program share the settings: under a lock beside the
    // settings file, the list as stored now is read again, this list's additions
    // and removals since the last read or write are applied to it in order, and the
    // result is stored and becomes this list. So every instance's newest entries
    // survive. A write that fails is dropped; without the lock the list is merged
    // and written all the same.
    void WriteList(QSettings& settings);

    // The menu text of an entry: "&n " then the name, the path shortened to the
    // name alone inside currentDir, with ampersands doubled.
    QString MenuText(int index, const QString& currentDir) const;

    // Puts the entries' actions in place of the placeholder (or the placeholder
    // back when the list is empty).
    void UpdateMenu(QAction& placeholder, CommandUi& commands, const QString& currentDir) const;

    // The command id of an entry, and the entry of a command id (-1 when none).
    int CommandId(int index) const { return m_firstCommandId + index; }
    int IndexOfCommand(int id) const;

    // A path no longer than maxLength characters: the root, "...", then as many of
    // the last components as fit; the file name alone when even that is too long.
    static QString Abbreviate(const QString& path, int maxLength);

private:
    QStringList ReadStored(QSettings& settings) const;

    struct Change {
        bool added;  // else removed
        QString path;
    };

    int m_firstCommandId;
    QString m_section;
    QString m_entryFormat;
    int m_size;
    QStringList m_paths;
    QList<Change> m_changes;  // since the last read or write
};
