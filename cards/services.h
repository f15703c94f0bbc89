#pragma once
// The card engine's numbers in the runtime's service table: numbers
// (00h-06h), waiting (11h, 12h), cards (0Fh, 10h, 13h, 14h, 25h), lists
// (1Ch-1Fh, 41h) and printing (2Dh-30h, 34h, 35h).
namespace tv::cards {

void installCardServices();

}  // namespace tv::cards
