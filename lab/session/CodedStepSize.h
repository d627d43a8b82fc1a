#pragma once

#include "lab/LabStep.h"
#include "lab/Rate.h"

class LabSession;

// The size of the coded file (lab/coding/CodedFile) of a step tried on a session, as
// `mozaro-cli IN OUT STEPS... STEP --report` gives it for that step after the steps in
// force: a block step's coefficients are those of the current picture, a wavelet
// step's those of the session's planes.
class CodedStepSize {
public:
    // The file with the codec's default coder (Huffman for the block codec). Not
    // available for dct:100 (no whole numbers to code), nor for a wavelet step whose
    // planes hold values a file cannot (after earlier wavelet steps). A block step
    // reads the session's forward sums (made on first use), so call it from the one
    // thread that reads the session. Throws std::bad_alloc when working memory cannot
    // be had.
    static CodedSize Of(const LabSession& session, const LabStep& step);
};
