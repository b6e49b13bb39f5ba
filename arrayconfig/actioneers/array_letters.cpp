#include "actioneers/array_letters.h"

bool isUpperCaseLetters(const std::string& text)
{
    for (char c : text)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

int arrayLetterToIndex(const std::string& text)
{
    if (!isUpperCaseLetters(text))
        return -1;
    if (text.size() == 1)
        return text[0] - 'A';
    if (text.size() == 2)
        return (text[0] - 'A' + 1) * 26 + (text[1] - 'A');
    return -1;
}

std::string arrayIndexToLetter(int index)
{
    constexpr int LETTERS = 26;
    if (index < 0 || index >= LETTERS * (LETTERS + 1))
        return std::string();
    if (index < LETTERS)
        return std::string(1, static_cast<char>('A' + index));
    return std::string{static_cast<char>('A' + index / LETTERS - 1), static_cast<char>('A' + index % LETTERS)};
}
