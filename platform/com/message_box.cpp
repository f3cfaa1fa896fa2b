/*
 * Keeps one process-wide message box handler behind a mutex. showMessageBox copies the handler
 * under the lock and calls the copy outside it, so a handler may install another handler or show a
 * box of its own without deadlock. With no handler, the box goes to standard error and is answered
 * OK.
 */
#include "com/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zel::com {
namespace {

std::mutex handlerLock;
MessageBoxHandler installed;

MessageAnswer writeToStandardError(const MessageBoxRequest &request)
{
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return MessageAnswer::Ok;
}

} // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    const std::lock_guard lock(handlerLock);
    MessageBoxHandler previous = std::move(installed);
    installed = std::move(handler);
    return previous;
}

MessageAnswer showMessageBox(const MessageBoxRequest &request)
{
    MessageBoxHandler handler;
    {
        const std::lock_guard lock(handlerLock);
        handler = installed;
    }
    return handler ? handler(request) : writeToStandardError(request);
}

void debugTrace(std::string_view line)
{
    // The variable is read once, on the first call; setting it later changes nothing.
    static const bool wanted = std::getenv("ZEL_COM_TRACE") != nullptr;
    if (wanted)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace zel::com
