#pragma once

class QWidget;

namespace pellarino {

// The windows' font: a sans serif of 11 pixels.
void ApplyWindowFont(QWidget* widget);

} // namespace pellarino
