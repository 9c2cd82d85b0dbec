// The library's internal interface to its faces (see banco.h): texts as the library compares and
// checks them (frame/text.h): trimming, length in characters, case folding of ASCII, UTF-8
// validity and the first byte that is not, amounts for people (amountBr), accents removed.
#pragma once

#include "frame/text.h"
