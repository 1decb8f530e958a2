#pragma once

#include <clocale>
#include <cstring>
#include <string>

namespace qrw::test {

// The decimal-comma locale that the test build makes with localedef into its
// own folder; the tests that use it get LOCPATH to that folder. Windows' C
// run-time has it under its own name.
#if defined(_WIN32)
inline constexpr const char* kDecimalCommaLocale = "German_Germany.1252";
#else
inline constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";
#endif

// True when the C library's numbers use a decimal comma now.
inline bool numbersUseDecimalComma()
{
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

// Switches the C library's numbers to the decimal-comma locale for its life
// and then puts back the locale it found. active() is false when the locale
// is missing; a test asserts it, so that it never passes without the locale.
class DecimalCommaNumbers {
public:
    DecimalCommaNumbers() : m_found(std::setlocale(LC_NUMERIC, nullptr))
    {
        m_active = std::setlocale(LC_NUMERIC, kDecimalCommaLocale) != nullptr && numbersUseDecimalComma();
    }
    ~DecimalCommaNumbers() { std::setlocale(LC_NUMERIC, m_found.c_str()); }
    DecimalCommaNumbers(const DecimalCommaNumbers&) = delete;
    DecimalCommaNumbers& operator=(const DecimalCommaNumbers&) = delete;

    bool active() const { return m_active; }
    const std::string& found() const { return m_found; }

private:
    std::string m_found;
    bool m_active = false;
};

} // namespace qrw::test
