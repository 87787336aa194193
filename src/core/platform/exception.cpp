/*
 * Converts the message to UTF-8 once, so that what() can return a pointer that lasts as long as
 * the exception.
 */
#include "core/platform/exception.h"

Exception::Exception(const QString &message) : message_(message), utf8_(message.toUtf8())
{}
