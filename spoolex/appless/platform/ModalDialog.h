// Stands in front of platform/ModalDialog.h for the sources of the print queues and jobs only:
// they open no dialog; what they need from the program comes through PrintQueueHost.
#error "Spoolex's queues call nothing above them: reach the program through PrintQueueHost"
