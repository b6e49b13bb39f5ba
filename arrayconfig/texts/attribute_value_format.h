// Display forms of attribute values: sizes in units, zero-based numbers
// counted from one, percentages, and value constants through the mapper.
#pragma once
#include "common/pointers.h"
#include "common/string.h"
#include "texts/string_mapper.h"

// The display text of one attribute value. deviceType is an ATTR_NAME_TYPE
// value text and may be empty; mapper may be empty.
Common::string formatAttributeValue(const Common::string& name, const Common::string& value,
                                    const Common::string& deviceType,
                                    const Common::shared_ptr<VXWRKTCOMMON::StringMapper>& mapper);

// The value read as a number, reduced to single precision, printed with the
// given number of decimals and followed by "%".
Common::string formatPercent(const Common::string& value, int decimals);

// A zero-based number text as the one-based one ("0" gives "1").
Common::string oneBasedNumberText(const Common::string& value);

// formatAttributeValue with the default mapper.
Common::string formatAttributeValueText(const Common::string& name, const Common::string& value,
                                        const Common::string& deviceType);
