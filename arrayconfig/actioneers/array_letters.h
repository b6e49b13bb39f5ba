// The array letters of scripts.
#pragma once

#include <string>

// A, B ... Z as 0 to 25, AA ... ZZ as 26 to 701; -1 for anything else.
int arrayLetterToIndex(const std::string& text);
// The letters of index 0 to 701; empty for any other index, which only NEXT
// names.
std::string arrayIndexToLetter(int index);
// True for the empty text and for capital letters A to Z only.
bool isUpperCaseLetters(const std::string& text);
