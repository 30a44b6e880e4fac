#pragma once
/// @file
/// Registration of the cups' components (calculators, win rules, fill feedback) for scene files.

namespace cupful {

/// Registers every component of src/cups with its authored fields and the methods authored
/// events may call. Safe to call more than once.
void registerCupsComponents();

}  // namespace cupful
