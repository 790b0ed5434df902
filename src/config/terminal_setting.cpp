#include "config/terminal_setting.h"

#include <langinfo.h>
#include <locale.h>

#include "base/string_utils.h"
#include "platform/environment.h"
#include "terminal/terminal.h"

TermCharset chooseTerminalCharset(const std::string& value, bool console,
                                  const std::string& localeCodeset, std::string& warning) {
  warning.clear();
  TermCharset charset = TermCharset::EightBit;
  if (value.empty()) {
    TermCharset localeCharset = TermCharset::EightBit;
    if (console && parseTermCharset(localeCodeset, localeCharset) &&
        localeCharset == TermCharset::Utf8) {
      charset = TermCharset::Utf8;
    }
    return charset;
  }
  if (!parseTermCharset(value, charset)) {
    warning = "warning: unknown charset " + value + " (utf-8, cp437, latin-1 or 8bit); using 8bit";
    charset = TermCharset::EightBit;
  }
  return charset;
}

std::string environmentCodeset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) {
    // A locale that is named but not installed ("en_US.UTF-8" on a system
    // that never generated it) still says its codeset in its name.
    std::string name = getEnv("LC_ALL");
    if (name.empty()) name = getEnv("LC_CTYPE");
    if (name.empty()) name = getEnv("LANG");
    std::string lower = lowerCase(name);
    bool utf8 = lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    return utf8 ? "UTF-8" : "";
  }
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

void applyCharsetSetting(const std::string& staticCharset, bool console) {
  std::string value = getEnv("VANTREL_CHARSET");
  if (value.empty()) value = staticCharset;
  std::string warning;
  termSetCharset(
      chooseTerminalCharset(value, console, console ? environmentCodeset() : "", warning));
  if (!warning.empty()) termSysopLog(warning);
}

bool telnetWanted(const std::string& value, bool socket) {
  if (value == "1") return true;
  if (value == "0") return false;
  return socket;
}

void applyTelnetSetting(bool console, bool telnetLine) {
  if (!console && telnetWanted(getEnv("VANTREL_TELNET"), telnetLine || termChannelIsSocket()))
    termStartTelnet();
}
