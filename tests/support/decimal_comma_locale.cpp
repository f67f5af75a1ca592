#include "support/decimal_comma_locale.h"

#include <clocale>
#include <cstdio>
#include <locale>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
    #include <sanitizer/lsan_interface.h>
#endif

namespace kx::test {

namespace {

#if defined(_WIN32)
// The C runtime's names for German (Germany) with its ANSI code page.
constexpr const char* kNames[] = {"German_Germany.1252", "de-DE", "deu_deu"};
#else
constexpr const char* kNames[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
#endif

/** German number punctuation, for a C++ library that only knows the "C" locale by name. */
class CommaPunctuation: public std::numpunct<char>
{
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

/** The named C++ locale, or the classic one with German number punctuation. */
std::locale germanLocale(const char* name)
{
    // glibc keeps a block of a named locale for the process's life, which the leak checker would report.
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leakCheckOff;
#endif
    try
    {
        return std::locale(name);
    }
    catch (const std::runtime_error&)
    {
        return std::locale(std::locale::classic(), new CommaPunctuation);
    }
}

bool printsDecimalComma()
{
    char probe[32];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    return std::string(probe) == "1,5";
}

} // namespace

DecimalCommaLocale::DecimalCommaLocale()
{
    for (const char* name: kNames)
    {
        if (!std::setlocale(LC_ALL, name))
            continue;
        if (!printsDecimalComma())
        {
            std::setlocale(LC_ALL, "C");
            continue;
        }
        std::locale::global(germanLocale(name));
        m_active = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point() == ',';
        if (m_active)
            return;
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
}

std::string DecimalCommaLocale::candidates()
{
    std::string text;
    for (const char* name: kNames)
        text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

} // namespace kx::test
