#pragma once

#include "toolkit/tgroupbox.h"

// A radio group as the windows use it: a frame with a caption and no items
// of its own. Radio buttons drawn inside it belong to the window, and form
// their group there.
class TRadioGroup : public TGroupBox
{
    Q_OBJECT
public:
    using TGroupBox::TGroupBox;
};
