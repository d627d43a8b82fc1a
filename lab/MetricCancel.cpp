/*
 * Turns the token's yes into an exception that unwinds the pass.
 */
#include "lab/MetricCancel.h"

void MetricCancel::Check() const {
    if (Asked()) throw MetricCancelled();
}
