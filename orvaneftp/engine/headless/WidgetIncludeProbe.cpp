// Compiled by the tests orvaneftp_engine_refuses_* with the engine's guard in front of Qt's headers
// and the header the test names included first: the build must stop at that include.
