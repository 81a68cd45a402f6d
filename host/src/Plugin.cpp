// The plug-in base operations that every plug-in inherits unchanged.
#include <yelmora/Plugin.h>

namespace ymr {

namespace {

// Reads the decimal number at `pos`; 0 when there is none. Saturates instead
// of overflowing on absurdly long digit runs.
int readNumber(const std::string& text, std::string::size_type pos) {
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    if (value > 1000000000)
      return 1000000000;
  }
  return static_cast<int>(value);
}

} // namespace

int releaseMajor(const std::string& release) {
  return readNumber(release, 0);
}

int releaseMinor(const std::string& release) {
  const auto dot = release.find('.');
  return dot == std::string::npos ? 0 : readNumber(release, dot + 1);
}

// Out of line so that the vtable and type information of Plugin exist once,
// in the core library.
Plugin::~Plugin() = default;

int Plugin::major() const {
  return releaseMajor(release());
}
int Plugin::minor() const {
  return releaseMinor(release());
}
int Plugin::yelmoraMajor() const {
  return releaseMajor(yelmoraRelease());
}
int Plugin::yelmoraMinor() const {
  return releaseMinor(yelmoraRelease());
}
int Plugin::id() const {
  return 0;
}
std::string Plugin::programmingLanguage() const {
  return "C++";
}

} // namespace ymr
