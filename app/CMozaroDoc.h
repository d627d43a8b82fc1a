#pragma once

#include "platform/framework/Document.h"

// The program's document: an empty placeholder. The picture and both codecs
// belong to the view; the document has a title and perhaps a path, and reads
// and writes nothing.
class CMozaroDoc : public Document {
    Q_OBJECT

public:
    explicit CMozaroDoc(QObject* parent = nullptr);
    ~CMozaroDoc() override;

    // Nothing is stored and nothing is loaded: a saved document is an empty file.
    void Serialize(Archive& archive) override;
    bool OnNewDocument() override;
    // Saving an empty document over a file with content empties that file: the user
    // is told what the file holds (a picture of its size, else its size in bytes)
    // and asked once more, No being the default.
    bool MayReplace(const QString& path) override;
};
