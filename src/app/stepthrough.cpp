/*
 * Every move is leave followed by enter. leave stores the shown output and can veto the move;
 * enter sets shown_, then runs mark and show in that order.
 */
#include "app/stepthrough.h"

namespace tvx {

void StepThrough::reset()
{
    enter(1);
}

bool StepThrough::leave()
{
    return !store || store(shown_);
}

void StepThrough::enter(int n)
{
    shown_ = n;
    if (mark)
        mark(n);
    if (show)
        show(n);
}

bool StepThrough::pick(int n)
{
    // An out-of-range n is refused before anything is stored, so the screen is left as it is.
    if (n < 1 || n > outputs_ || !leave())
        return false;
    enter(n);
    return true;
}

bool StepThrough::next()
{
    if (!leave())
        return false;
    if (shown_ >= outputs_) {
        if (finish)
            finish();
        return true;
    }
    enter(shown_ + 1);
    return true;
}

bool StepThrough::back()
{
    if (!leave())
        return false;
    // Back on output 1 still stores it and shows output 1 again.
    enter(shown_ > 1 ? shown_ - 1 : 1);
    return true;
}

} // namespace tvx
