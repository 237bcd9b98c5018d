/*
 * Keeps a heap block of session parameters for each calling thread in one pthread slot.
 * AllocateThreadSlot has to succeed first; until then the lookups give null.
 * EnsureThreadParameters makes a thread's block on first use and fills in the defaults.
 */
#include "panelbridge/HllThreadParameters.h"

#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace panelbridge {

namespace {

// The thread-local slot of the blocks: made when the library is loaded, given back when it is
// unloaded. A thread's block is freed when the thread ends.
pthread_key_t g_slot;
bool g_slotMade = false;

void FreeBlock(void* block)
{
    std::free(block);
}

} // namespace

bool AllocateThreadSlot()
{
    if (!g_slotMade)
        g_slotMade = ::pthread_key_create(&g_slot, &FreeBlock) == 0;
    return g_slotMade;
}

void FreeThreadSlot()
{
    // Deleting a key runs no destructors, so the calling thread's block has to be freed before
    // this.
    if (g_slotMade)
        ::pthread_key_delete(g_slot);
    g_slotMade = false;
}

void InitThreadParameters(HllThreadParameters& parameters)
{
    parameters.Flags = 0;
    parameters.ConnectedShortName = ' ';
    parameters.EotChar = 0;
    parameters.EscChar = '@';
    parameters.TimeoutSeconds = 30;
    std::memset(parameters.KeyValue, ' ', 8);
    parameters.KeyValue[8] = 0;
}

HllThreadParameters* CurrentThreadParameters()
{
    return g_slotMade ? static_cast<HllThreadParameters*>(::pthread_getspecific(g_slot)) : nullptr;
}

HllThreadParameters* EnsureThreadParameters()
{
    if (!g_slotMade)
        return nullptr;
    if (HllThreadParameters* block = CurrentThreadParameters())
        return block;
    auto* block = static_cast<HllThreadParameters*>(std::calloc(1, sizeof(HllThreadParameters)));
    if (!block)
        return nullptr;
    // A block the slot did not take could not be found again, so it is freed at once.
    if (::pthread_setspecific(g_slot, block) != 0) {
        std::free(block);
        return nullptr;
    }
    InitThreadParameters(*block);
    return block;
}

void FreeThreadParameters()
{
    if (!g_slotMade)
        return;
    // The slot is cleared afterwards, or the thread's end would free the block again.
    std::free(CurrentThreadParameters());
    ::pthread_setspecific(g_slot, nullptr);
}

std::uint32_t CurrentThreadId()
{
    // The kernel's id is unique across processes, unlike pthread_self.
    return static_cast<std::uint32_t>(::gettid());
}

} // namespace panelbridge
