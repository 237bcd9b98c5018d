// Stands in front of platform/MessageBox.h for the sources of the print queues and jobs only:
// they show no message box themselves but tell their host (PrintQueueHost::ShowQueueWarning).
#error "Spoolex's queues call nothing above them: tell PrintQueueHost::ShowQueueWarning"
