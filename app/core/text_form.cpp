/*
 * Turns a double into record text by handing it to shortestText.
 */
#include "text_form.h"

#include "number_text.h"

namespace qrw::textForm {

std::string real(double value)
{
    return shortestText(value);
}

} // namespace qrw::textForm
