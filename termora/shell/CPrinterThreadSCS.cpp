/*
 * Defines the printer thread object's construction and virtual destruction, both defaulted.
 */
#include "termora/shell/CPrinterThreadSCS.h"

CPrinterThreadSCS::CPrinterThreadSCS() = default;

CPrinterThreadSCS::~CPrinterThreadSCS() = default;
