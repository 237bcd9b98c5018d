# make run   installs what is missing, builds the programs and starts Termora
# make build the same set-up, then the programs only (no tests, fuzz replays or benchmarks)
# make test  the same set-up, then the programs, the test programs and the fuzz replays, and runs
#            every test through CTest
# make fuzz  builds the fuzz targets with clang, libFuzzer and the sanitizers, then runs each one
#            for FUZZ_SECONDS (FUZZ_TARGETS="fuzz_telnet ..." for some only; see fuzz/run-fuzzers)
# make bench builds the benchmarks (bench/) and runs them; they print figures and assert nothing
# make sanitize  builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
#            SANITIZE_BUILD, then every test through CTest
BUILD ?= build
JOBS ?= $(shell nproc)

# ccache: paths relative to the clone, so clones in other folders share the cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR := true

# The fuzz build: its own folder, clang, everything instrumented for libFuzzer and the sanitizers.
FUZZ_BUILD ?= build-fuzz-clang
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_CXX ?= clang++
FUZZ_CXXFLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
                 -fno-omit-frame-pointer

# The sanitizer build: a fault (memory error, leak, undefined behaviour) ends the test with a report.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp:print_suppressions=0 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps configure build build-tests run test clean fuzz fuzz-deps sanitize bench demo demo-screenshot \
        menu-screenshots orvaneftp-screenshot synchronise-screenshot settings-screenshots preferences-screenshots ftp-dialog-screenshots selection-screenshots toolbar-screenshots script-screenshots printer-screenshot

all: build

deps:
	./tools/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/termora/shell/termora $(ARGS)

# The programs, the test programs and the fuzz replays.
build-tests: configure
	cmake --build $(BUILD) -j $(JOBS) --target all test_programs

# make demo  the same set-up as make run, then Termora with two hosts of this machine to try it
#            on, one tab each: the Hercules emulator's 3270 console and your login shell through a
#            telnet daemon, both on 127.0.0.1 (tools/demo/run-demo); they stop when Termora exits
demo: build
	./tools/demo/run-demo ./$(BUILD)/termora/shell/termora

# make demo-screenshot  docs/demo.png, the README's picture of the demo's two sessions, taken by
#            the demo's test on a virtual X server (tests/gui/DemoScriptTest.cpp)
demo-screenshot: build-tests
	rm -f $(BUILD)/demo.png
	TERMORA_DEMO_SCREENSHOT=$(CURDIR)/$(BUILD)/demo.png ./$(BUILD)/tests/gui/gui_tests \
	  --gtest_filter=DemoScriptTest.BothHostsAnswerTermoraAndEndWhenTermoraIsKilled
	mkdir -p docs
	mv $(BUILD)/demo.png docs/demo.png

# make menu-screenshots  docs/menu.png and docs/connect-dialog.png, the README's pictures of the
#            Host menu and the Connect dialog, taken by a person's road on a virtual X server
#            (tests/gui/TermoraWindowTest.cpp)
menu-screenshots: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs ./$(BUILD)/tests/gui/gui_tests \
	  --gtest_filter=ConnectRoadTest.*

# make selection-screenshots  docs/selection.png and docs/print-preview.png, the README's pictures
#            of a selection on the screen and of Print Preview, taken by a person's road on a
#            virtual X server (tests/gui/TermoraWindowTest.cpp)
selection-screenshots: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs ./$(BUILD)/tests/gui/gui_tests \
	  --gtest_filter=TermoraWindowTest.ADragSelectsAndCopyPutsTheTextOnTheXClipboard

# make orvaneftp-screenshot  docs/orvaneftp.png, the README's picture of Orvaneftp connected to a
#            server, taken by a person's road on a virtual X server against vsftpd
#            (tests/gui/orvaneftp/OrvaneftpWindowTest.cpp; vsftpd needs root)
orvaneftp-screenshot: build-tests
	mkdir -p docs
	ORVANEFTP_SCREENSHOT_DIR=$(CURDIR)/docs ./$(BUILD)/tests/gui/orvaneftp/orvaneftp_gui_tests \
	  --gtest_filter=OrvaneftpWindowTest.*

# make synchronise-screenshot  docs/synchronise.png, the README's picture of Orvaneftp's
#            synchronise window after a comparison, drawn offscreen by its test
synchronise-screenshot: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen \
	  ./$(BUILD)/orvaneftp/ui/orvaneftp_ui_tests \
	  --gtest_filter=FtpSynchroniseWindowTest.PictureAfterACompare

# make printer-screenshot  docs/printer-session.png, the README's picture of a 3287 printer
#            session's job log after two host jobs, painted offscreen by its peer test
#            (tests/peers/PrinterSessionPeerTest.cpp)
printer-screenshot: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen ./$(BUILD)/tests/peers/peer_tests \
	  --gtest_filter=PrinterSessionPeerTest.ScsAndLu3JobsArriveAsNumberedPrintFiles

# make settings-screenshots  docs/settings-*.png, the pictures of the session settings dialog's
#            pages, docs/file-transfer-dialog.png and docs/copy-files-progress.png, drawn offscreen
#            by their tests
#            (termora/dialogs/tests)
settings-screenshots: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen \
	  ./$(BUILD)/termora/dialogs/termora_dialogs_tests \
	  --gtest_filter=CTermoraEditSessionDialogTest.EveryPageIsLaidOutInTheDialog:FileTransferDialogTest.HostSystemRulesEnableAndResetTheControls:CopyFilesDialogTest.CopiesProfilesAndMacrosAndKeepsTheSource

# make preferences-screenshots  docs/preferences.png and docs/key-mapper.png, the pictures of the
#            Preferences dialog and of the keyboard map editor, drawn offscreen by their tests
#            (termora/dialogs/tests)
preferences-screenshots: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen \
	  ./$(BUILD)/termora/dialogs/termora_dialogs_tests \
	  --gtest_filter=PreferencesDialogTest.PictureOfTheDialog:KeyMapperDialogTest.PictureOfTheEditor

# make ftp-dialog-screenshots  docs/ftp-log-files.png, docs/ftp-preferences*.png and
#            docs/ftp-default-client.png, the pictures of Orvaneftp's Log Files dialog, Program
#            Options sheet and offer to open ftp: links, drawn offscreen by their tests
#            (orvaneftp/ui/tests)
ftp-dialog-screenshots: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen \
	  ./$(BUILD)/orvaneftp/ui/orvaneftp_ui_tests \
	  --gtest_filter=FtpLogFilesDialogTest.ListsEveryReadableLogByTimeWithItsSession:FtpPreferencesTest.ViewApplicationPickerReplacesTheField:FtpDefaultClientTest.YesMakesTheProgramTheHandlerAndAsksNoMore

# make toolbar-screenshots  docs/toolbars.png and docs/customize-toolbar.png, the pictures of the
#            main window's toolbars and of the customise dialog, drawn offscreen by their test
#            (termora/shell/tests)
toolbar-screenshots: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen \
	  ./$(BUILD)/termora/shell/termora_shell_tests \
	  --gtest_filter=ToolbarWindowTest.PicturesOfTheBarsAndTheCustomiseDialog
# make script-screenshots  docs/script-*.png, the pictures of the windows a script opens (the
#            screen wait, the prompt and a text box), drawn offscreen by their test
#            (termora/script/tests)
script-screenshots: build-tests
	mkdir -p docs
	TERMORA_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen \
	  ./$(BUILD)/termora/script/termora_script_tests \
	  --gtest_filter=ScriptAutomationTest.TheScanPromptAndTextBoxWindowsAreLaidOut

test: build-tests
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench_tn3270_record bench_file_transfer bench_screen_paint bench_startup \
	  bench_vt_stream bench_lpd_receive bench_lpd_spool_fill bench_lpd_job_list bench_lpd_big_job bench_lu3_hex_job bench_ftp_transfer bench_ftp_queue \
	  bench_ftp_listing bench_own_group bench_bare_qt_window termora
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_tn3270_record
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_file_transfer
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_screen_paint
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_startup
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_vt_stream
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_lpd_receive
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_lpd_spool_fill
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_lpd_job_list
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_lpd_big_job
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_lpd_big_job 256 text
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_lpd_big_job 256 scs
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_lu3_hex_job
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_ftp_transfer
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_ftp_queue
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_ftp_listing
	./$(BUILD)/bench/bench_own_group
	python3 bench/whole_program.py ./$(BUILD)/termora/shell/termora all

fuzz-deps:
	./tools/install-deps --fuzz

fuzz: fuzz-deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DTERMORA_FUZZ=ON "-DCMAKE_CXX_FLAGS=$(FUZZ_CXXFLAGS)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	./fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERMORA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target all test_programs
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
