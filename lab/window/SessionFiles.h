#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/Status.h"
#include "lab/session/LabSessionFile.h"

// The lab window's session files (lab/session/LabSessionFile) on disk, with the
// window's texts for what goes wrong: reading one and finding its picture, and writing
// one with the picture's hash.
class SessionFiles {
    Q_DECLARE_TR_FUNCTIONS(SessionFiles)
public:
    struct Opened {
        LabSessionFile session;
        QString picture;              // the picture's path, a relative one taken from the file's folder
        QStringList unknown;          // keys this lab skipped
        bool pictureChanged = false;  // the picture's bytes differ from those saved
    };
    // The session of the file at `path`, checked, with its picture found and hashed;
    // none, with the reason in `why`, when the file cannot be read, is refused, or its
    // picture is missing or unreadable.
    static std::optional<Opened> Read(const QString& path, QString* why);
    // Writes `session` to `path`, its picture and hash taken from the file at `picture`.
    static Status Write(const QString& path, LabSessionFile session, const QString& picture);
    // The reason a file was refused, in the window's language.
    static QString ProblemText(const LabSessionFile::Problem& problem);
};
