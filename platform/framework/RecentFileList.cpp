#include "platform/framework/RecentFileList.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QSettings>

#include <climits>

#include "platform/framework/CommandUi.h"

namespace {

// The longest path a menu entry shows before it is shortened.
constexpr int kMaxDisplayLength = 30;

}  // namespace

RecentFileList::RecentFileList(int firstCommandId, const QString& section, const QString& entryFormat, int size)
    : m_firstCommandId(firstCommandId), m_section(section), m_entryFormat(entryFormat), m_size(size) {}

namespace {

// Moves path to the front of paths, keeping at most size entries.
void PutFirst(QStringList& paths, const QString& path, int size) {
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > size) paths.removeLast();
}

// How long to wait for another instance that is writing the list. QLockFile takes a
// lock left by a process that has ended at once.
constexpr int kLockWaitMs = 2000;

}  // namespace

void RecentFileList::Add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    PutFirst(m_paths, absolute, m_size);
    m_changes.append({true, absolute});
}

void RecentFileList::Remove(int index) {
    if (index < 0 || index >= m_paths.size()) return;
    m_changes.append({false, m_paths.at(index)});
    m_paths.removeAt(index);
}

QStringList RecentFileList::ReadStored(QSettings& settings) const {
    QStringList paths;
    settings.beginGroup(m_section);
    for (int i = 0; i < m_size; ++i) {
        const QString path = settings.value(m_entryFormat.arg(i + 1)).toString();
        // A value longer than any path the system can open is damage, not a file; it
        // would only make every message and menu that shows it slow and unreadable.
        if (path.isEmpty() || QFile::encodeName(path).size() >= PATH_MAX || paths.contains(path)) continue;
        paths.append(path);
    }
    settings.endGroup();
    return paths;
}

void RecentFileList::ReadList(QSettings& settings) {
    m_paths = ReadStored(settings);
    m_changes.clear();
}

void RecentFileList::WriteList(QSettings& settings) {
    // Not QSettings' own lock file ("<file>.lock"), which it takes while syncing. The
    // folder may not exist yet on a first run.
    QDir().mkpath(QFileInfo(settings.fileName()).absolutePath());
    QLockFile lock(settings.fileName() + QStringLiteral(".list-lock"));
    const bool locked = lock.tryLock(kLockWaitMs);
    settings.sync();  // takes in what other instances wrote
    QStringList merged = ReadStored(settings);
    for (const Change& change : m_changes) {
        if (change.added) {
            PutFirst(merged, change.path, m_size);
        } else {
            merged.removeAll(change.path);
        }
    }
    m_paths = merged;
    m_changes.clear();
    settings.beginGroup(m_section);
    for (int i = 0; i < m_size; ++i) {
        const QString key = m_entryFormat.arg(i + 1);
        if (i < m_paths.size()) {
            settings.setValue(key, m_paths.at(i));
        } else {
            settings.remove(key);
        }
    }
    settings.endGroup();
    settings.sync();
    if (locked) lock.unlock();
}

QString RecentFileList::MenuText(int index, const QString& currentDir) const {
    const QString path = m_paths.value(index);
    const QFileInfo info(path);
    QString name = QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(currentDir)
                       ? info.fileName()
                       : Abbreviate(QDir::toNativeSeparators(path), kMaxDisplayLength);
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(name);
}

void RecentFileList::UpdateMenu(QAction& placeholder, CommandUi& commands, const QString& currentDir) const {
    auto* menu = qobject_cast<QMenu*>(placeholder.parent());
    for (int i = 0; i < m_size; ++i) {
        const bool used = i < m_paths.size();
        QAction* action = used ? commands.Action(CommandId(i)) : commands.FindAction(CommandId(i));
        if (!action) continue;
        if (used) {
            const QString text = MenuText(i, currentDir);
            if (action->text() != text) action->setText(text);
            if (menu && !menu->actions().contains(action)) {
                // Entries stand in their order just before the placeholder.
                QAction* before = &placeholder;
                for (int j = i + 1; j < m_size; ++j) {
                    QAction* later = commands.FindAction(CommandId(j));
                    if (later && menu->actions().contains(later)) {
                        before = later;
                        break;
                    }
                }
                menu->insertAction(before, action);
            }
        }
        action->setVisible(used);
    }
    placeholder.setVisible(m_paths.isEmpty());
}

int RecentFileList::IndexOfCommand(int id) const {
    const int index = id - m_firstCommandId;
    return index >= 0 && index < m_paths.size() ? index : -1;
}

QString RecentFileList::Abbreviate(const QString& path, int maxLength) {
    if (path.size() <= maxLength) return path;
    const QChar sep = QDir::separator();
    QStringList parts = path.split(sep);
    const QString name = parts.takeLast();
    // The root: "" for an absolute path (it starts with the separator), else the
    // first component.
    const QString root = parts.isEmpty() ? QString() : parts.takeFirst();
    const QString head = root + sep + QStringLiteral("...");
    QString tail = sep + name;
    if (head.size() + tail.size() > maxLength) return name;
    while (!parts.isEmpty()) {
        const QString longer = sep + parts.last() + tail;
        if (head.size() + longer.size() > maxLength) break;
        tail = longer;
        parts.removeLast();
    }
    return parts.isEmpty() ? root + tail : head + tail;
}
