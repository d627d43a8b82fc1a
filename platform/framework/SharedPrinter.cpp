#include "platform/framework/SharedPrinter.h"

#include <QPrinter>

QPrinter& SharedPrinter() {
    // Deliberately never destroyed: a printer torn down after the application
    // object would call into a print system that is already gone.
    static QPrinter* const printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}
