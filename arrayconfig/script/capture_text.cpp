/*
 * Cleans captured values in two layers: control characters are replaced first, then the XML forms
 * escape or break up what could still end an element or comment. Decoding reverses the entity step
 * only, since a replaced control character is lost.
 */
#include "script/capture_text.h"

#include <cstddef>

namespace CaptureText {

namespace {

// The characters below the blank and DEL.
bool isControl(char c)
{
    // Where plain char is signed, a UTF-8 byte such as 0xC3 would be negative without the cast,
    // compare below 0x20 and be replaced.
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

struct Entity {
    char character;
    const char* text;
};

const Entity ENTITIES[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"},
};

}  // namespace

std::string iniValue(const std::string& value)
{
    std::string text(value);
    for (char& c : text) {
        if (isControl(c))
            c = REPLACEMENT;
    }
    return text;
}

std::string xmlText(const std::string& value)
{
    std::string text;
    text.reserve(value.size());
    for (const char c : iniValue(value)) {
        const char* entity = nullptr;
        for (const Entity& e : ENTITIES) {
            if (e.character == c)
                entity = e.text;
        }
        if (entity != nullptr)
            text += entity;
        else
            text.push_back(c);
    }
    return text;
}

std::string xmlComment(const std::string& value)
{
    std::string text;
    text.reserve(value.size());
    for (const char c : iniValue(value)) {
        // A blank between two dashes breaks every "--", also in a longer run.
        if (c == '-' && !text.empty() && text.back() == '-')
            text.push_back(' ');
        // The dash just added is what the next one is tested against, so "a---b" becomes "a- -
        // -b".
        text.push_back(c);
    }
    return text;
}

std::string decodeXmlEntities(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const Entity& e : ENTITIES) {
                const std::string entity(e.text);
                if (text.compare(i, entity.size(), entity) == 0) {
                    decoded.push_back(e.character);
                    // Skipping the whole entity keeps the new character from being read again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            decoded.push_back(text[i++]);
    }
    return decoded;
}

}  // namespace CaptureText
