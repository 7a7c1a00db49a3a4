#include "common/LabelOpeners.h"

TLabelOpeners& LabelOpeners()
{
    static TLabelOpeners openers;
    return openers;
}
