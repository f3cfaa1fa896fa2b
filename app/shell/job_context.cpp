/*
 * Forwards the job frames and the busy box to PrintMessage and job_frame, using the services held
 * here.
 */
#include "job_context.h"

#include "job_frame.h"
#include "link/printer_link.h"

namespace zel {

// printMessage_ is declared after services_, so services_ is already built when the box's callback
// is bound to its link.
JobContext::JobContext(JobServices services)
    : services_(std::move(services)), printMessage_(services_.busy, [this] { services_.link.letEventsRun(); })
{}

void JobContext::PrtMsgStart()
{
    printMessage_.PrtMsgStart();
}

void JobContext::PrtMsgEnd()
{
    printMessage_.PrtMsgEnd();
}

bool JobContext::busy() const
{
    return services_.busy.busy();
}

bool JobContext::runPrintJob(const std::function<void()> &job)
{
    return zel::runPrintJob(printMessage_, services_.prompter, job);
}

bool JobContext::runQuietJob(const std::function<void()> &job)
{
    return zel::runQuietJob(services_.busy, services_.prompter, job);
}

} // namespace zel
