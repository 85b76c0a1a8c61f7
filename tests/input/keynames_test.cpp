// The names of every key code and mouse button, against the key-name table kept here as data.
#include "input/diinput.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

using Veltrane::DIInput;

namespace
{

// Runs of consecutive named codes: the first code and the names in order.
struct Run
{
    // Code of the run's first name; each later name in the run takes the next code up.
    int first;
    std::vector<const char*> names;
};

// clang-format off
const Run namedRuns[] = {
    {0x01, {"ESCAPE", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "MINUS", "EQUALS", "BACK", "TAB"}},
    {0x10, {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "LBRACKET", "RBRACKET", "RETURN", "LCONTROL", "A", "S"}},
    {0x20, {"D", "F", "G", "H", "J", "K", "L", "SEMICOLON", "APOSTROPHE", "GRAVE", "LSHIFT", "BACKSLASH", "Z", "X", "C", "V"}},
    {0x30, {"B", "N", "M", "COMMA", "PERIOD", "SLASH", "RSHIFT", "MULTIPLY", "LMENU", "SPACE", "CAPITAL", "F1", "F2", "F3", "F4", "F5"}},
    {0x40, {"F6", "F7", "F8", "F9", "F10", "NUMLOCK", "SCROLL", "NUMPAD7", "NUMPAD8", "NUMPAD9", "SUBTRACT", "NUMPAD4", "NUMPAD5", "NUMPAD6", "ADD", "NUMPAD1"}},
    {0x50, {"NUMPAD2", "NUMPAD3", "NUMPAD0", "DECIMAL"}},
    {0x56, {"OEM_102", "F11", "F12"}},
    {0x64, {"F13", "F14", "F15"}},
    {0x70, {"KANA"}},
    {0x73, {"ABNT_C1"}},
    {0x79, {"CONVERT"}},
    {0x7B, {"NOCONVERT"}},
    {0x7D, {"YEN", "ABNT_C2"}},
    {0x8D, {"NUMPADEQUALS"}},
    {0x90, {"PREVTRACK", "AT", "COLON", "UNDERLINE", "KANJI", "STOP", "AX", "UNLABELED"}},
    {0x99, {"NEXTTRACK"}},
    {0x9C, {"NUMPADENTER", "RCONTROL"}},
    {0xA0, {"MUTE", "CALCULATOR", "PLAYPAUSE"}},
    {0xA4, {"MEDIASTOP"}},
    {0xAE, {"VOLUMEDOWN"}},
    {0xB0, {"VOLUMEUP"}},
    {0xB2, {"WEBHOME", "NUMPADCOMMA"}},
    {0xB5, {"DIVIDE"}},
    {0xB7, {"SYSRQ", "RMENU"}},
    {0xC5, {"PAUSE"}},
    {0xC7, {"HOME", "UP", "PRIOR"}},
    {0xCB, {"LEFT"}},
    {0xCD, {"RIGHT"}},
    {0xCF, {"END", "DOWN", "NEXT", "INSERT", "DELETE"}},
    {0xDB, {"LWIN", "RWIN", "APPS", "POWER", "SLEEP"}},
    {0xE3, {"WAKE"}},
    {0xE5, {"WEBSEARCH", "WEBFAVORITES", "WEBREFRESH", "WEBSTOP", "WEBFORWARD", "WEBBACK", "MYCOMPUTER", "MAIL", "MEDIASELECT"}},
};
// clang-format on

// The expected name of each code from 0 to 255.
std::vector<std::string> ExpectedNames()
{
    // One slot for each code from 0 to 255, each filled with the fallback first and then
    // overwritten by the table where a run covers it.
    std::vector<std::string> names(256);
    for (int code = 0; code < 256; ++code)
    {
        // The fallback counts from 1, not 0: code 0x54 (84) has no entry in any run and so expects
        // "Key 85", as the second test also checks.
        names[code] = "Key " + std::to_string(code + 1);
    }
    // The runs may not run past 255: the last run starts at 0xE5 (229) and its nine names end at
    // 237.
    for (const Run& run : namedRuns)
    {
        // Run names are written in order, so names[i] goes to code first + i.
        for (std::size_t i = 0; i < run.names.size(); ++i)
        {
            names[run.first + i] = run.names[i];
        }
    }
    return names;
}

// Compares all 256 codes against the table and the fallback.
TEST(KeyNames, EveryCodeHasItsTableNameOrTheFallback)
{
    const std::vector<std::string> expected = ExpectedNames();
    int named = 0;
    std::ostringstream wrong;
    // Mismatches are gathered into one text rather than asserted one by one, so a single failure
    // lists every wrong code in hex.
    for (int code = 0; code < 256; ++code)
    {
        const std::string actual = DIInput::GetKeyName(code);
        if (actual != expected[code])
        {
            wrong << "  0x" << std::hex << code << std::dec << ": \"" << actual << "\", expected \""
                  << expected[code] << "\"\n";
        }
        // A prefix test on "Key ": counts the codes whose expected name came from the table.
        named += expected[code].rfind("Key ", 0) == 0 ? 0 : 1;
    }
    EXPECT_EQ(wrong.str(), "");
    // The runs hold 144 names in all, so this count drops if two runs overlap or if a table name
    // itself begins with "Key ".
    EXPECT_EQ(named, 144);
}

// Values beyond the table's range, negative values and the extremes of int, for both key and
// mouse-button names. The rows show that both use value + 1 without wrapping: INT_MAX gives
// 2147483648 and INT_MIN gives -2147483647.
TEST(KeyNames, CodesOutsideTheTableAndButtons)
{
    struct Case
    {
        // Fed unchanged to both name functions; 7 lies inside the table and so has a key name,
        // while its button name still follows value + 1.
        int value;
        const char* key;
        const char* button;
    };
    // clang-format off
    const Case cases[] = {
        // value     key                  button
        {0,         "Key 1",             "Mouse Button 1"},
        {7,         "6",                 "Mouse Button 8"},
        {0x54,      "Key 85",            "Mouse Button 85"},
        {0xEE,      "Key 239",           "Mouse Button 239"},
        {0xFF,      "Key 256",           "Mouse Button 256"},
        {256,       "Key 257",           "Mouse Button 257"},
        {0x111,     "Key 274",           "Mouse Button 274"},
        {-1,        "Key 0",             "Mouse Button 0"},
        {-2,        "Key -1",            "Mouse Button -1"},
        {INT_MAX,   "Key 2147483648",    "Mouse Button 2147483648"},
        {INT_MIN,   "Key -2147483647",   "Mouse Button -2147483647"},
    };
    // clang-format on
    for (const Case& row : cases)
    {
        // The value is streamed on failure so the failing row can be told apart.
        EXPECT_EQ(DIInput::GetKeyName(row.value), row.key) << row.value;
        EXPECT_EQ(DIInput::GetMouseButtonName(row.value), row.button) << row.value;
    }
}

} // namespace
