#include "common/any.h"

namespace Common {

Any& Any::operator=(const Any& other)
{
    // Deleting the held value before cloning the other would read freed memory
    // when both are the same Any: self-assignment is a no-op.
    if (this != &other)
        m_content.reset(other.m_content ? other.m_content->clone() : nullptr);
    return *this;
}

}  // namespace Common
