#pragma once
// Date and time of day as the program needs them (card identities, file
// stamps). Tests replace the source to get repeatable identities.
#include <cstdint>
#include <functional>

namespace tv::platform {

struct DateTime {
  uint16_t year = 1980;  // full year
  uint8_t month = 1;     // 1..12
  uint8_t day = 1;       // 1..31
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;  // 0..99
};

// The local date and time, or the override's when one is set.
DateTime currentDateTime();
// An empty function restores the system clock.
void setClockSource(std::function<DateTime()> source);

}  // namespace tv::platform
