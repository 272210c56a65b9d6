#pragma once

// -1 for input that is not a probe record, else its kind.
int ProbeParse(const unsigned char* Data, unsigned long Size);
