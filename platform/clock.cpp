/*
 * Gives the local time split into fields, unless a replacement function is set, which then
 * supplies the whole value.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <ctime>

namespace tv::platform {
namespace {
// Built on first use, so it is ready even for calls made during static initialisation.
std::function<DateTime()>& source() {
  static std::function<DateTime()> s;
  return s;
}
}  // namespace

DateTime currentDateTime() {
  if (source()) return source()();
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  struct tm local;
  ::localtime_r(&secs, &local);
  DateTime d;
  d.year = uint16_t(local.tm_year + 1900);
  d.month = uint8_t(local.tm_mon + 1);
  d.day = uint8_t(local.tm_mday);
  d.hour = uint8_t(local.tm_hour);
  d.minute = uint8_t(local.tm_min);
  // tm_sec can be 60 in a leap second.
  d.second = uint8_t(local.tm_sec > 59 ? 59 : local.tm_sec);
  d.hundredths = uint8_t(tv.tv_usec / 10000);
  return d;
}

void setClockSource(std::function<DateTime()> s) { source() = std::move(s); }

}  // namespace tv::platform
