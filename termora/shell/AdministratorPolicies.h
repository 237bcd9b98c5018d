#pragma once
// The administrator's Disable... policies, each true when in force (user hive before machine
// hive; three of them also switched on by a bit of the Preferences word). The application reads
// them (CTermoraApp::GetPolicies) and the main frame's menus follow them.

struct AdministratorPolicies
{
    bool internetMenuDisabled = false;
    bool languageSelectionDisabled = false;
    bool macroRecordingDisabled = false;
    bool macrosMenuDisabled = false;
    bool menuBarDisabled = false;
    bool onlineHelpDisabled = false;
    bool popupMenuDisabled = false;
    bool scriptEnhancementsDisabled = false;
    bool securityChangesDisabled = false;
    bool sessionChangesDisabled = false;
};
