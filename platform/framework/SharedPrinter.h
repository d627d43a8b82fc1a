#pragma once

class QPrinter;

// The program's printer settings: chosen by File > Print Setup and used by
// printing and print preview. Made on first use, alive until the program ends.
QPrinter& SharedPrinter();
