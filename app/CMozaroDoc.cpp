#include "app/CMozaroDoc.h"

CMozaroDoc::CMozaroDoc(QObject* parent) : Document(parent) {}

CMozaroDoc::~CMozaroDoc() = default;

void CMozaroDoc::Serialize(Archive&) {}

bool CMozaroDoc::OnNewDocument() { return Document::OnNewDocument(); }
