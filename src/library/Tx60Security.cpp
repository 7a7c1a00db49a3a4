/*
 * Implements the four right checks. Each one returns its stored flag; when the right is refused
 * and ShowError is set, it first shows a two-language refusal box whose language follows the
 * application's reading order.
 */
#include "library/Tx60Security.h"

#include "library/ServerBoxes.h"

bool Tx60Security::check(bool right, const char* textA, const char* textE) const
{
    // A granted right never shows anything, whatever ShowError is.
    if (!right && ShowError)
        ShowBoxErrorAE(textA, textE, ApplicationIsRightToLeft());
    return right;
}

bool Tx60Security::CanAdd() const
{
    return check(canAdd_, "عفواً ليس لديك صلاحية الإضافة.", "Sorry, you don't have Add permission.");
}

bool Tx60Security::CanDel() const
{
    return check(canDel_, "عفواً ليس لديك صلاحية الإلغاء.",
                 "Sorry, you don't have Delete permission.");
}

bool Tx60Security::CanEdit() const
{
    return check(canEdit_, "عفواً ليس لديك صلاحية التعديل.",
                 "Sorry, you don't have Edit permission.");
}

bool Tx60Security::CanOpen() const
{
    return check(canOpen_, "عفواً ليس لديك صلاحية تشغيل هذه الوظيفة.",
                 "Sorry, you don't have permissions.");
}
