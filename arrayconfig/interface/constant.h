// A name of the driver-information library's interface (an attribute, one
// of its values, an operation, an association or an event source) is a text
// equal to its own identifier, so the text can never drift from the name:
// INTERFACE_CONSTANT(ATTR_NAME_STATUS) declares ATTR_NAME_STATUS with the
// text "ATTR_NAME_STATUS". The names live in namespaces
// Interface::<module>::<class>, one header per class under interface/; a
// name of several classes is the same text, and so the same key, in each.
// A qualifier names the class that declares the name, which is not always
// the object at hand: a logical drive's status is tested with the array's
// Array::ATTR_VALUE_STATUS_OK.
#ifndef ARRAYCONFIG_INTERFACE_CONSTANT_H
#define ARRAYCONFIG_INTERFACE_CONSTANT_H

#define INTERFACE_CONSTANT(identifier) inline constexpr char identifier[] = #identifier

#endif
