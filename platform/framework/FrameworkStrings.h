#pragma once

#include <QString>

// The framework's own texts (dialog titles, default title, error messages). They
// stay in English, as the framework ships them, whatever the program's language.
QString FrameworkString(int id);
