#pragma once

#include <QLocale>
#include <QTranslator>

// The lab's built-in translations (:/i18n/mozaro-lab_<locale>.qm).
namespace LabTranslations {

// Loads the translation for `locale` into `translator`; false when there is none
// (English, the source language, needs none).
inline bool Load(QTranslator& translator, const QLocale& locale) {
    return translator.load(locale, QStringLiteral("mozaro-lab"), QStringLiteral("_"), QStringLiteral(":/i18n"));
}

}  // namespace LabTranslations
