#pragma once
// The model name of a factory option word.
#include <QString>

// `optionWord` is the word as 8 upper-case hexadecimal digits (HexFixed(word, 4)); the text is
// compared exactly, so lower-case digits name no model. "Unknown" when no model has the word.
QString IdentityModelText(const QString& optionWord);
