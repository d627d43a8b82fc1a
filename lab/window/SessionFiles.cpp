/*
 * Loads and saves lab sessions together with a check of the picture they name. Read goes from the
 * file's text to the session, then to the picture's path and its hash, and gives up at the first
 * step that fails, with the reason in `why`. Write hashes the picture anew before it writes the
 * session.
 */
#include "lab/window/SessionFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/OutputFile.h"
#include "platform/framework/Document.h"

namespace {

// Gives the path in the encoding Qt uses for file names on this system, which need not be the
// UTF-8 of toStdString.
std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

QString SessionFiles::ProblemText(const LabSessionFile::Problem& problem) {
    using Kind = LabSessionFile::Problem::Kind;
    const QString key = QString::fromStdString(problem.key);
    QString text;
    switch (problem.kind) {
    case Kind::TooLarge: text = tr("larger than %1 bytes").arg(LabSessionFile::kMaxBytes); break;
    case Kind::NotText:
        text = tr("not text (a NUL byte, a line over %1 bytes, or not UTF-8)").arg(LabSessionFile::kMaxLine);
        break;
    case Kind::NotASession: text = tr("not a lab session file"); break;
    case Kind::NewerVersion: text = tr("written by a newer version of the lab"); break;
    case Kind::NotKeyValue: text = tr("not \"key = value\""); break;
    case Kind::Repeated: text = tr("%1 given twice").arg(key); break;
    case Kind::BadValue: text = tr("bad value for %1").arg(key); break;
    case Kind::TooManySteps: text = tr("more than %1 steps").arg(LabSessionFile::kMaxSteps); break;
    case Kind::Missing: text = tr("no %1").arg(key); break;
    case Kind::PositionPastSteps: text = tr("the position is past the steps"); break;
    }
    return problem.line > 0 ? tr("line %1: %2").arg(problem.line).arg(text) : text;
}

std::optional<SessionFiles::Opened> SessionFiles::Read(const QString& path, QString* why) {
    std::string text;
    bool tooLarge = false;
    // Load tells an oversized file apart through `tooLarge`, so that case gets a translated text;
    // other failures show the status's own message.
    if (const Status loaded = LabSessionFile::Load(Native(path), &text, &tooLarge); !loaded.Ok()) {
        *why = tooLarge ? ProblemText({LabSessionFile::Problem::Kind::TooLarge, 0, {}})
                        : QString::fromStdString(loaded.Message());
        return std::nullopt;
    }
    Opened opened;
    std::vector<std::string> unknown;
    if (const auto problem = LabSessionFile::Read(text, &opened.session, &unknown)) {
        *why = ProblemText(*problem);
        return std::nullopt;
    }
    // Unknown keys do not refuse the file; they are passed on for the caller to mention.
    for (const std::string& key : unknown) opened.unknown << QString::fromStdString(key);
    opened.picture = QString::fromStdString(opened.session.picture);
    // A relative path is taken from the session file's folder, not the working directory: "p.png"
    // named in /a/b/s gives /a/b/p.png.
    if (QFileInfo(opened.picture).isRelative())
        opened.picture = QDir(QFileInfo(path).absolutePath()).filePath(opened.picture);
    if (!QFileInfo(opened.picture).isFile()) {
        *why = tr("its picture %1 is missing").arg(Document::ShownPath(opened.picture));
        return std::nullopt;
    }
    std::string hash;
    if (const Status hashed = LabSessionFile::HashFile(Native(opened.picture), &hash); !hashed.Ok()) {
        *why = tr("cannot read its picture %1: %2")
                   .arg(Document::ShownPath(opened.picture), QString::fromStdString(hashed.Message()));
        return std::nullopt;
    }
    // A changed picture is no failure: the session is still returned, with only this flag set.
    opened.pictureChanged = hash != opened.session.sha256;
    return opened;
}

Status SessionFiles::Write(const QString& path, LabSessionFile session, const QString& picture) {
    // The path is stored absolute, so the session file can be moved to another folder and still
    // name the same picture.
    const QString absolute = QFileInfo(picture).absoluteFilePath();
    session.picture = absolute.toStdString();
    // The hash goes into this function's own copy of the session, and a failure here returns
    // before anything is written to `path`.
    if (const Status hashed = LabSessionFile::HashFile(Native(absolute), &session.sha256); !hashed.Ok())
        return Status::Error(tr("cannot read the picture %1: %2")
                                 .arg(Document::ShownPath(absolute), QString::fromStdString(hashed.Message()))
                                 .toStdString());
    const std::string text = session.Write();
    return OutputFile::WriteWhole(Native(path), text.data(), text.size());
}
