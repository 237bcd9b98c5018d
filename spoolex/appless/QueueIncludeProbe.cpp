// Compiled by the tests spoolex_queues_refuse_* with the queues' guard in front of the project's
// and Qt's headers and the header the test names included first: the build must stop at that
// include.
