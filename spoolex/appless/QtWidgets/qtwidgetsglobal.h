// Stands in front of Qt's own header of this name for the sources of the print queues and jobs
// only: every widget header of Qt includes it first, so a widget reached from them, directly or
// through another header, stops the build here. Warnings go through PrintQueueHost.
#error "Spoolex's queues call nothing above them: widgets belong in spoolex/ui, reached through PrintQueueHost"
