#include "platform/framework/RecentFileList.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include "platform/framework/CommandUi.h"

namespace {

// The longest path a menu entry shows before it is shortened.
constexpr int kMaxDisplayLength = 30;

}  // namespace

RecentFileList::RecentFileList(int firstCommandId, const QString& section, const QString& entryFormat, int size)
    : m_firstCommandId(firstCommandId), m_section(section), m_entryFormat(entryFormat), m_size(size) {}

void RecentFileList::Add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_paths.removeAll(absolute);
    m_paths.prepend(absolute);
    while (m_paths.size() > m_size) m_paths.removeLast();
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < m_paths.size()) m_paths.removeAt(index);
}

void RecentFileList::ReadList(QSettings& settings) {
    m_paths.clear();
    settings.beginGroup(m_section);
    for (int i = 0; i < m_size; ++i) {
        const QString path = settings.value(m_entryFormat.arg(i + 1)).toString();
        if (!path.isEmpty() && !m_paths.contains(path)) m_paths.append(path);
    }
    settings.endGroup();
}

void RecentFileList::WriteList(QSettings& settings) const {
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
