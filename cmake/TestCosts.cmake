# The long tests' costs. CTest starts the costliest tests first, but it
# learns their costs only from an earlier run of the same tree
# (Testing/Temporary/CTestCostData.txt): on a fresh tree the long ones would
# start last, in the order they were declared, and the run would end
# waiting for them alone. These are their seconds under ASan+UBSan (one run,
# three tests at a time, on a loaded machine), or in the plain tree for
# those only it runs (the package check and the script tests); only
# their order matters, and the plain and ThreadSanitizer trees keep it too.
#
# Read by CMakeLists.txt for the tests it adds itself and, through
# DiscoveredTestCosts.cmake, by CTest for the tests it discovers.
set(lumiva_test_costs
  soak-short=130
  RasterThreads/FrameHeapThreadTest.SteadyFramesOfTheDemoSceneAskForNoLargeBlockAndFewBlocks/1Threads=36
  DemoSceneRun=33
  soak-life-short=31
  PackageInstallTest=50
  CheckExportsTest=30
  WarningFlagsTest=30
  RasterThreads/FrameHeapThreadTest.SteadyFramesOfTheDemoSceneAskForNoLargeBlockAndFewBlocks/4Threads=27
  RowKernels.SpriteSpansMatchTheGeneralPathAtEveryLevel=29
  PrescanTest.AnAreaOverTheCapIsSkippedWithALogLine=27
  RegionLoaderStressThreadTest.RandomHostActionsLeaveAWholeWindowAtRest=21
  DemoRun.DamagedDataIsNamedAndFailsTheRun=30
  DemoRun.AFixedStepDrawsTheSameFramesEveryRun=15
  FastPaths.PlainPerspectiveScenesMatchTheGeneralPathOnEveryLaneWidth=12
  DemoRun.StatusLinesFitTheFrameAtBothSizes=11
  PlacePaintTest.ObstacleOverlayOutlinesEachShape=10
  DemoRun.WindowUnderXvfbShowsTheFrontBuffer=9
  DemoRun.BadInputsFailWithAClearMessage=7
  DemoRun.ArrowsTurnAndStretchFrameByFrame=6
  FastPaths.PerspectiveScenesStayWithinAStepOfTheGeneralPath=6
  DemoRun.ControlCodesColourAndUnderlineTheTeamLine=6
  DemoRun.LargeWindowSize=6
  DemoRun.HeadlessRunWritesFramesAndScreenshots=6
  SceneTreeDepthThreadTest.DeepTreesNeedNoDeepStack=6
  DemoRun.TextLandsInTheChatPanelAndTheFpsLine=6
  DemoRun.BitmapFontLineCountsTheFrames=5
  DemoRun.EachRunOpensItsPartOfTheLogWithAMarker=5
  DemoRun.AnOffscreenVideoDriverIsNotCalledAWindow=5
  SetupScriptTest=5)

# Gives each of the named tests that has a cost above its cost; a name no
# tree holds is passed over.
function(lumiva_apply_test_costs)
  foreach(entry IN LISTS lumiva_test_costs)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 test)
    list(GET entry 1 cost)
    list(FIND ARGN "${test}" at)
    if(NOT at EQUAL -1)
      set_tests_properties("${test}" PROPERTIES COST ${cost})
    endif()
  endforeach()
endfunction()
