#pragma once

// Switches the whole process, C and C++ locales, to a decimal-comma locale for one test, so the
// test proves that numbers are read and written the same whatever the user's locale is.

#include <string>

namespace kx::test {

class DecimalCommaLocale
{
public:
    /** Tries the platform's German locale names; active() tells whether one took. */
    DecimalCommaLocale();
    /** Back to "C" and the classic C++ locale. */
    ~DecimalCommaLocale();

    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    /** True when printf writes 1.5 as "1,5" and the C++ global locale has a decimal comma. */
    bool active() const { return m_active; }

    /** The names tried, for a failure message. */
    static std::string candidates();

private:
    bool m_active = false;
};

} // namespace kx::test
